// The English texts: what every system shows whose user interface does not
// speak Japanese. The accelerators are the Japanese ones, so that the same
// keys work in both languages.
#include "texts.h"

namespace rollimar::texts {

const TextTable kEnglish{
    .passwordRefusal = "Passwords are not supported.",
    .passwordRefusalCaption = "Error",
    .lastChanceCaption = "Application Error",
    .lastChance = "Exception %1 in module %2.\n%3.",

    .waitMessage = "Smoothing the texture...",

    .optionCaption = "Settings",
    .optionGroup = "Settings",
    .optionWidthLabel = "Frame &width:",
    .optionFpsLabel = "Frames per &second:",
    .optionFullScreen = "Run &full screen",
    .optionShowFps = "Dis&play the frame rate",
    .optionResample = "Smooth the textu&re",
    .optionStopSample = "S&top the preview",
    .optionOk = "OK",
    .optionCancel = "Cancel",

    .typeError = "'%1' has a wrong data type",
    .fetchError = "'%1' could not be read",
    .keyCreateError = "The key %1 could not be created",
    .writeError = "'%1' could not be written",
    .notAnInteger = "'%1' is not an integer",
};

}  // namespace rollimar::texts
