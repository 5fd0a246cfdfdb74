// How text the program did not write itself (a table's name, a file's
// name, a command-line argument) is carried and shown: its bytes kept
// exactly from the command line to the database, and shown so that every
// byte is visible and none can disguise the text around it.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace rowdesk {

// The program's arguments as text. Each is read as UTF-8; a byte that is
// not part of valid UTF-8 is kept as the lone surrogate U+DC80 + byte, so
// that ArgumentBytes gives back the very bytes the argument held.
QStringList ArgumentsFrom(int argc, const char* const* argv);

// The bytes of an argument that ArgumentsFrom read (or of any text, as
// UTF-8): the lone surrogates U+DC80..U+DCFF become the bytes they stand
// for; any other lone surrogate becomes U+FFFD.
std::string ArgumentBytes(const QString& argument);

// `bytes` (meant to be UTF-8) as text to show: each byte that is not part of
// valid UTF-8, and each control character, shown as \xHH, so that two
// different names never look alike and nothing is hidden.
QString ShownBytes(std::string_view bytes);

// `name` set apart from the text it is shown in: between Unicode's
// first-strong isolate (U+2068) and its pop (U+2069), so that right-to-left
// text or a direction override inside it cannot reorder the text around it.
// The isolate marks of its own are shown as <U+2066>..<U+2069>, so that
// none can end the isolation early. A name written left to right throughout
// (no right-to-left letters or digits, no direction controls) cannot move
// anything, and comes back as it is.
QString IsolatedName(const QString& name);

// The direction controls in `text` (embeddings, overrides and isolates,
// U+202A..U+202E and U+2066..U+2069) shown as <U+202E> and the like: for a
// message that repeats names within its own sentence, so that a name cannot
// turn the rest of the message around.
QString WithDirectionControlsShown(const QString& text);

}  // namespace rowdesk
