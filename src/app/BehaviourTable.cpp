/*
 * Builds a constant table that pairs each behaviour class name with the CreateAI instantiation for
 * that class. The table sits in an anonymous namespace, so the two functions at the end of the
 * file are its only way out. Callers take the entry count from GetAIFactorySize and then read
 * entries by index through GetAIFactoryEntry. Nothing writes to the table after static
 * initialisation. To add a behaviour, include its header above and add one row whose string
 * matches the class name exactly, as every row here does.
 */
#include "entities/AIFactory.h"

// The behaviour table is composed here, at the top of the program, because it names the
// behaviour classes of every subsystem; the entity layer only looks names up in it.

#include "entities/behaviours/Effects.h"
#include "entities/behaviours/HealthBar.h"
#include "entities/behaviours/LaserLifetime.h"
#include "entities/behaviours/Lifetime.h"
#include "entities/behaviours/Movement.h"
#include "entities/behaviours/NoPhysics.h"
#include "entities/behaviours/Physics.h"
#include "entities/behaviours/PhysicsBlast.h"
#include "entities/behaviours/PhysicsShots.h"
#include "entities/behaviours/Rotation.h"
#include "entities/behaviours/TextureAnimation.h"
#include "entities/behaviours/TransformBehaviours.h"
#include "frontend/AIPlayVideoFile.h"
#include "game/ShopDialog.h"
#include "game/ZevezodozAutoPilots.h"
#include "game/ZevezodozBehaviours.h"
#include "game/ZevezodozBrokerInfo.h"
#include "game/ZevezodozInputController.h"
#include "game/ZevezodozLifeTime.h"
#include "game/ZevezodozWeapons.h"
#include "frontend/Controls.h"
#include "frontend/GameDialogs.h"
#include "frontend/HUD.h"
#include "frontend/InputActionPicker.h"
#include "frontend/IntroDialogs.h"
#include "frontend/OptionsDialogs.h"
#include "frontend/ReplaysDialog.h"
#include "frontend/TextStatics.h"
#include "frontend/ValueControls.h"
#include "input/AIMouse.h"
#include "script/AIFSM.h"

#include <iterator>

namespace {

// Tried in this order; the first exact match builds the behaviour. Classes are added in their
// family's place in the order.
const tAIFactoryEntry kFactoryTable[] = {
    {"CAIIdentityMatrix", &CreateAI<CAIIdentityMatrix>},
    {"CAITilt", &CreateAI<CAITilt>},
    {"CAIMoveY", &CreateAI<CAIMoveY>},
    {"CAIMoveZ", &CreateAI<CAIMoveZ>},
    {"CAIMoveByVector", &CreateAI<CAIMoveByVector>},
    {"CAIMoveSinX", &CreateAI<CAIMoveSinX>},
    {"CAIMoveWithParent", &CreateAI<CAIMoveWithParent>},
    {"CAIRandomMoveRotate", &CreateAI<CAIRandomMoveRotate>},
    {"CAILimitMovementField", &CreateAI<CAILimitMovementField>},
    {"CAIReturnToGround", &CreateAI<CAIReturnToGround>},
    {"CAIRotateX", &CreateAI<CAIRotateX>},
    {"CAIRotateY", &CreateAI<CAIRotateY>},
    {"CAIRotateZ", &CreateAI<CAIRotateZ>},
    {"CAIRotateAroundAxis", &CreateAI<CAIRotateAroundAxis>},
    {"CAIScale", &CreateAI<CAIScale>},
    {"CAIVolumePingPong", &CreateAI<CAIVolumePingPong>},
    {"CAIBillBoard", &CreateAI<CAIBillBoard>},
    {"CAIPosition", &CreateAI<CAIPosition>},
    {"CAITextureMove", &CreateAI<CAITextureMove>},
    {"CAIAnimateTextureCoordinates", &CreateAI<CAIAnimateTextureCoordinates>},
    {"CAINoPhysics", &CreateAI<CAINoPhysics>},
    {"CAIDefaultPhysics", &CreateAI<CAIDefaultPhysics>},
    {"CAIDefaultEnemyPhysics", &CreateAI<CAIDefaultEnemyPhysics>},
    {"CAIFollowEnemyPhysics", &CreateAI<CAIFollowEnemyPhysics>},
    {"CAIExplosionHitPhysics", &CreateAI<CAIExplosionHitPhysics>},
    {"CAICameraHitPhysics", &CreateAI<CAICameraHitPhysics>},
    {"CAIHeatSeekerPhysics", &CreateAI<CAIHeatSeekerPhysics>},
    {"CAIReturnToGroundPhysics", &CreateAI<CAIReturnToGroundPhysics>},
    {"CAIRicochetLaserPhysics", &CreateAI<CAIRicochetLaserPhysics>},
    {"CAIDischargeLaserPhysics", &CreateAI<CAIDischargeLaserPhysics>},
    {"CAIHoldUpDirectionPhysics", &CreateAI<CAIHoldUpDirectionPhysics>},
    {"CAIHealthBarPhysics", &CreateAI<CAIHealthBarPhysics>},
    {"CAINukeExplosionPhysics", &CreateAI<CAINukeExplosionPhysics>},
    {"CAIDefaultLifeTime", &CreateAI<CAIDefaultLifeTime>},
    {"CAIDefaultEnemyLifeTime", &CreateAI<CAIDefaultEnemyLifeTime>},
    {"CAIEnemyLifeTime", &CreateAI<CAIEnemyLifeTime>},
    {"CAIDetonatorLifeTime", &CreateAI<CAIDetonatorLifeTime>},
    {"CAINukeLifeTime", &CreateAI<CAINukeLifeTime>},
    {"CAILiveInViewLifeTime", &CreateAI<CAILiveInViewLifeTime>},
    {"CAISingleLoopAnimationLifeTime", &CreateAI<CAISingleLoopAnimationLifeTime>},
    {"CAILaserLifeTime", &CreateAI<CAILaserLifeTime>},
    {"CAILongLaserLifeTime", &CreateAI<CAILongLaserLifeTime>},
    {"CAIZevezodozLifeTime", &CreateAI<CAIZevezodozLifeTime>},
    {"CAIExplosivePartLifeTime", &CreateAI<CAIExplosivePartLifeTime>},
    {"CAISingleTickLifeTime", &CreateAI<CAISingleTickLifeTime>},
    {"CAIPickUpLifeTime", &CreateAI<CAIPickUpLifeTime>},
    {"CAISpawnDynamicLight", &CreateAI<CAISpawnDynamicLight>},
    {"CAINFSLifeTime", &CreateAI<CAINFSLifeTime>},
    {"CAIMoveByCircle", &CreateAI<CAIMoveByCircle>},
    {"CAIParticleGenerator", &CreateAI<CAIParticleGenerator>},
    {"CAIBlinkAlpha", &CreateAI<CAIBlinkAlpha>},
    {"CAIShowOnIntEquals", &CreateAI<CAIShowOnIntEquals>},
    {"CAIShowOnBool", &CreateAI<CAIShowOnBool>},
    {"CAIPlayVideoFile", &CreateAI<CAIPlayVideoFile>},
    {"CAIUpdateZevezodozBrokerInfo", &CreateAI<CAIUpdateZevezodozBrokerInfo>},
    {"CAIInputController", &CreateAI<CAIInputController>},
    {"CAIZevezodozWeapons", &CreateAI<CAIZevezodozWeapons>},
    {"CAIRestoreZevezodozEnergy", &CreateAI<CAIRestoreZevezodozEnergy>},
    {"CAIProcessZevezodozMessages", &CreateAI<CAIProcessZevezodozMessages>},
    {"CAISpawnAutoPilot", &CreateAI<CAISpawnAutoPilot>},
    {"CAIVendorAutoPilot", &CreateAI<CAIVendorAutoPilot>},
    {"CAIHUDMonitorHealthBlink", &CreateAI<CAIHUDMonitorHealthBlink>},
    {"CAIHUDMonitorValueRange", &CreateAI<CAIHUDMonitorValueRange>},
    {"CAIHUDDialog", &CreateAI<CAIHUDDialog>},
    {"CAITextMessagesStatic", &CreateAI<CAITextMessagesStatic>},
    {"CAIKeyBindingsText", &CreateAI<CAIKeyBindingsText>},
    {"CAIFrontendStarter", &CreateAI<CAIFrontendStarter>},
    {"CAIButton", &CreateAI<CAIButton>},
    {"CAIStatic", &CreateAI<CAIStatic>},
    {"CAIScrollingTextStatic", &CreateAI<CAIScrollingTextStatic>},
    {"CAISlider", &CreateAI<CAISlider>},
    {"CAIProgress", &CreateAI<CAIProgress>},
    {"CAIEditBox", &CreateAI<CAIEditBox>},
    {"CAIListBox", &CreateAI<CAIListBox>},
    {"CAIInputActionPicker", &CreateAI<CAIInputActionPicker>},
    {"CAICheckBox", &CreateAI<CAICheckBox>},
    {"CAIMouse", &CreateAI<CAIMouse>},
    {"CAIMouseAbs", &CreateAI<CAIMouseAbs>},
    {"CAIDialog", &CreateAI<CAIDialog>},
    {"CAIShopDialog", &CreateAI<CAIShopDialog>},
    {"CAIExitDialog", &CreateAI<CAIExitDialog>},
    {"CAIGameOverDialog", &CreateAI<CAIGameOverDialog>},
    {"CAINewGameDialog", &CreateAI<CAINewGameDialog>},
    {"CAILoadGameDialog", &CreateAI<CAILoadGameDialog>},
    {"CAIHighScoresDialog", &CreateAI<CAIHighScoresDialog>},
    {"CAIReplaysDialog", &CreateAI<CAIReplaysDialog>},
    {"CAISplashScreenDialog", &CreateAI<CAISplashScreenDialog>},
    {"CAIOptionsDialog", &CreateAI<CAIOptionsDialog>},
    {"CAIHelpInGameDialog", &CreateAI<CAIHelpInGameDialog>},
    {"CAIMainDialog", &CreateAI<CAIMainDialog>},
    {"CAIIntroDialog", &CreateAI<CAIIntroDialog>},
    {"CAIExternalIntroDialog", &CreateAI<CAIExternalIntroDialog>},
    {"CAIConfigureKeyboardDialog", &CreateAI<CAIConfigureKeyboardDialog>},
    {"CAIConfigureMouseDialog", &CreateAI<CAIConfigureMouseDialog>},
    {"CAIConfigureJoystickDialog", &CreateAI<CAIConfigureJoystickDialog>},
    {"CAIStartGame", &CreateAI<CAIStartGame>},
    {"CAIFSM", &CreateAI<CAIFSM>},
    {"CAIPlaySound", &CreateAI<CAIPlaySound>},
};

} // namespace

int GetAIFactorySize() noexcept {
    // std::size counts the array at compile time, so adding or removing a row changes the result
    // with no other edit. The cast to int suits callers that use int indices; about a hundred rows
    // fit easily.
    return static_cast<int>(std::size(kFactoryTable));
}

// The index must lie in the range 0 to GetAIFactorySize() minus one, because the array is read
// directly with no check. The returned reference points into static storage, so it stays valid for
// the whole run and callers need not copy the entry.
const tAIFactoryEntry& GetAIFactoryEntry(int index) noexcept {
    return kFactoryTable[index];
}
