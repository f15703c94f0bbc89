#pragma once
// The designer's own message box: a 60 x 12 box with a numbered message and
// one button or the pair "Try Again" / "Cancel", kept centred on tall
// screens by the dialog offset. The error tone sounds once as it opens and
// the screen under it comes back when it closes.
#include <string>
#include <string_view>
#include <vector>

namespace tv::runtime {
class Runtime;
}

namespace tv::designer {

enum class MessageButtons { kContinue, kCancel, kTryAgainCancel };

// The lines of message `number` (1 to 55; any other shows number 7's).
std::vector<std::string_view> designerMessageLines(int number);

// Rows the designer's prompts and windows move down on a tall screen.
int dialogOffset(int screenRows);

// Shows the message and returns the chosen button from 0 (Escape counts as
// the last one). `more`: lines shown after the message's own. Without a
// screen: 0.
int designerMessage(runtime::Runtime& rt, int number, MessageButtons buttons,
                    const std::vector<std::string>& more = {});

// The same box with a text of the caller's (lines ended by CR).
int designerNotice(runtime::Runtime& rt, std::string_view text, MessageButtons buttons = MessageButtons::kContinue);

// The designer's error tone.
void designerTone(runtime::Runtime& rt);

}  // namespace tv::designer
