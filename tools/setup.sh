# Shared by run.sh and test.sh: installs the Debian packages the build needs (when missing),
# then configures and builds. Source it; it defines vl_install_packages and vl_build.

VL_PACKAGES=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri
    libgtest-dev libgmock-dev libbenchmark-dev
    libpugixml-dev libstb-dev libsndfile1-dev libfreetype-dev fonts-dejavu-core
    liblua5.2-dev libluabind-dev zlib1g-dev
    libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
    xvfb xauth
    desktop-file-utils appstream man-db
)

vl_install_packages() {
    local missing=()
    for pkg in "${VL_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

# vl_build PRESET [TARGET...]: configure once, then build only what changed.
vl_build() {
    local preset="$1"
    shift
    local dir
    dir=$(vl_build_dir "$preset")
    if [ ! -f "$dir/build.ninja" ]; then
        cmake --preset "$preset"
    fi
    cmake --build "$dir" -- "$@"
}

vl_build_dir() {
    case "$1" in
        release) echo build ;;
        *) echo "build-$1" ;;
    esac
}
