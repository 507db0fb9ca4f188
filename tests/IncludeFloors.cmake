# The floors of the source tree, checked on the sources themselves: nothing below app/ includes
# app/ (the application composes everything, nothing depends on it), and the entity world reads
# the player's controls only through its game seam, never the input floor. Each rule is
# "floor|floor...=forbidden folder". Run as: cmake -DSRC=<src folder> -P IncludeFloors.cmake
set(rules
    "core|platform|log|data|sound|input|entities|render|game|script|frontend=app"
    "entities=input")
set(violations "")
foreach(rule ${rules})
    string(REPLACE "=" ";" parts "${rule}")
    list(GET parts 0 floors)
    list(GET parts 1 forbidden)
    string(REPLACE "|" ";" floors "${floors}")
    foreach(floor ${floors})
        file(GLOB_RECURSE sources "${SRC}/${floor}/*.h" "${SRC}/${floor}/*.cpp")
        foreach(source ${sources})
            file(STRINGS "${source}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"${forbidden}/")
            foreach(hit ${hits})
                list(APPEND violations "${source}: ${hit}")
            endforeach()
        endforeach()
    endforeach()
endforeach()
if(violations)
    list(JOIN violations "\n" text)
    message(FATAL_ERROR "includes against the floors:\n${text}")
endif()
