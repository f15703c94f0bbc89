#pragma once
// The dialogs' numbers in the runtime's service table: pictures (15h, 16h),
// help (18h, 19h) and the file chooser (39h, 3Ah).
namespace tv::dialogs {

void installDialogServices();

}  // namespace tv::dialogs
