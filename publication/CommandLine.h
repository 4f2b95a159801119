// The command line of the program: selector letters anywhere in one text.
//   R   end at once, publish nothing          I   settings
//   M   instructors                            L   private-lesson price lists
//   B   voucher types                          C<n> courses (course n, 0 = all)
//   XC  as C, unattended: no window, no message
// Upper-case letters only; any other text means nothing, and a command line without a
// selector publishes everything.
#pragma once

#include <string>
#include <string_view>

#include "publication/RunContext.h"

namespace tw {

enum class CommandLineAction { Run, EndAtOnce, Invalid };

// Sets the selector flags of `flags` from the command line; EndAtOnce for R; Invalid, with
// the reason in `error`, for a course number too large to be a course (publishing every
// course in its place would do far more than was asked).
CommandLineAction ReadCommandLine(std::string_view commandLine, RunFlags& flags, std::string* error = nullptr);

// The course number after the first C: leading blanks skipped, reading stops at the first
// character that cannot continue a number, halves to even, no digits give 0. False for a
// number that does not fit 32 bits.
bool CourseNumberAfterC(std::string_view commandLine, int32_t& course);

// The parts of the command line that mean nothing to ReadCommandLine (lower-case letters,
// other signs, an X not followed by C, digits that are not the first C's number), each run
// of them as one word, the words separated by a blank; empty when every character is a
// selector, the course number, a blank or a separator (, ;). They are ignored, as always;
// the run tells the user about them.
std::string UnknownParts(std::string_view commandLine);

// What a run with these flags publishes, in the program's words: "tutto", or the list of
// the selected parts ("impostazioni, corso 152").
std::string PublishedParts(const RunFlags& flags);

}  // namespace tw
