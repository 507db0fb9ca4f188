#pragma once

// Connects the entity code to models: installs the model fields of the entity render hooks
// (entities/RenderSeam.h) and the geometry-box lookup through the X-file metrics. The font and
// batch fields are left as they are.
void InstallModelRenderHooks();
