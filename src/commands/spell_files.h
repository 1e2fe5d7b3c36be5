#pragma once

#include <QString>

namespace quorv
{

// A spell made from a word-processor or text file dropped onto the game's spells.
struct SpellFile {
    QString name;        // the file's name without its extension, cut to the name limit
    QString description; // the RTF the editor would store; empty when refused
    QString refusal;     // why the file is refused, in French, naming it; empty when taken
};

// Whether a file is one that becomes a spell when dropped: .rtf or .txt.
bool isSpellFile(const QString &path);

// Reads a .rtf file through the codec (read, then written back as the editor
// writes), or a .txt file as plain text (UTF-8, or Windows-1252 when it is not
// valid UTF-8). A file that cannot be read, whose name holds control characters
// or whose description passes the 65000-character limit is refused.
SpellFile readSpellFile(const QString &path);

} // namespace quorv
