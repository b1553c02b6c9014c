// What the gameplay expects to find in the scene, by name and tag, and the
// rules about crushable objects that more than the gameplay needs (the
// built-in player and the page's status read the board the same way). The
// scene files spell these names; change them here and there together.
#pragma once

#include <string>

#include "game/destructible.h"

namespace scene_names {

// The character and the bones the gameplay moves or watches.
inline constexpr const char* kCharacter = "RedGirl";
inline constexpr const char* kHips = "Girl_Hips";  // its trigger is what crushes
inline constexpr const char* kLeftUpLeg = "Girl_L_UpLeg";
inline constexpr const char* kRightUpLeg = "Girl_R_UpLeg";
inline constexpr const char* kBody = "Ravioli_girl_body";  // takes a crushed object's texture
// The needles shown after the first and the second harmful crush.
inline constexpr const char* kNeedlesRight1 = "Igolki_R_1";
inline constexpr const char* kNeedlesLeft1 = "Igolki_L_1";
inline constexpr const char* kNeedlesRight2 = "Igolki_R_2";
inline constexpr const char* kNeedlesLeft2 = "Igolki_L_2";
inline constexpr const char* kCameraShaker = "CameraShaker";
inline constexpr const char* kFloor = "Floor";
// The HUD and the finish screen.
inline constexpr const char* kProgressBar = "ProgressBar";
inline constexpr const char* kLivesCounter = "LivesCounter";
inline constexpr const char* kBloodScreen = "BloodScreen";
inline constexpr const char* kLevelNumberText = "LevelNumberText";
inline constexpr const char* kChecklist = "ConveyorListGUI";
inline constexpr const char* kLevelCompleteText = "LevelCompleteText";
inline constexpr const char* kLevelFailedText = "LevelFailedText";
inline constexpr const char* kRestartButton = "RestartButton";
inline constexpr const char* kStars = "Stars";  // the win screen's, one lit per life left
// The character's dance after a won level.
inline constexpr const char* kWinClip = "Twerk";

// Tags: a crushable object, a spiked one (touching it loses the level), and
// one cylinder of the cylinder variant.
inline constexpr const char* kCrushableTag = "Destructible";
inline constexpr const char* kSpikedTag = "UnDestructible";
inline constexpr const char* kCylinderTag = "Cilinder";
// A harmful segment of the cylinder variant: sitting down on one costs a life.
inline constexpr const char* kHarmfulSegmentTag = "HarmfulSegment";

}  // namespace scene_names

// Crushing an object of this kind (an index in the plates' template list)
// costs a life instead of filling the progress bar.
inline bool IsHarmful(int type) { return type == 0; }
inline bool IsHarmful(const Destructible& d) { return IsHarmful(d.Type); }

// The level number the HUD shows during play: the stored level counts levels
// completed, so the first level reads "Level 1".
inline std::string LevelLabel(int storedLevel) { return "Level " + std::to_string(storedLevel + 1); }
