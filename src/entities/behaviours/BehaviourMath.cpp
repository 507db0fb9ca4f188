/*
 * Matrix helpers for behaviours: appending a transform to an entity's trajectory, and replacing
 * only the rotation block of a matrix.
 */
#include "entities/behaviours/BehaviourMath.h"

#include "entities/Entity.h"

void ComposeTrajectory(CEntity& entity, const Matrix4& m) {
    entity.trajectoryMatrix = entity.trajectoryMatrix * m;
}

void ComposeRotationPart(Matrix4& m, const Matrix4& rotation) {
    // A scratch array is used because every product reads a whole row of m.
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] =
                m.m[i][0] * rotation.m[0][j] + m.m[i][1] * rotation.m[1][j] + m.m[i][2] * rotation.m[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = r[i][j];
}
