// The checks a mailbox folder path passes before it is walked.
#pragma once

#include <string>

namespace pelmora {

// Throws Error with the text of the first check that fails, in this order: the system cannot work
// out the absolute form (its own text); 248 characters or more without "\\?\" (too long); a colon
// other than after a leading drive letter (format); blank, or a control character, '"', '<', '>'
// or '|' (invalid characters); not an existing folder (not found). A path the system refuses to
// tell about passes.
void CheckFolderPath(const std::string& path);

// The same checks in two parts: those of the path's text, and the last, whether it names an
// existing folder (a question to the system).
void CheckFolderPathText(const std::string& path);
void CheckFolderExists(const std::string& path);

// Whether the folder a walk opens for its listing is the one the last check asks about, so that
// an open which finds a folder answers it: not when the path's last name ends in a blank or a dot,
// which the check drops and a listing keeps ("box " is found as "box" but listed as "box ").
bool OpenAnswersExists(const std::string& path);

}  // namespace pelmora
