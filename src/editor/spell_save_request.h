#pragma once

#include "store/records.h"

#include <QString>

#include <functional>
#include <optional>

namespace quorv
{

// A save the spell editor asks for: the spell as it was stored when the editor
// opened it (none: a new spell), the game it was opened in, and the editor's text.
struct SpellSaveRequest {
    std::optional<Spell> opened;
    QString game;
    QString name;
    QString description;
};

// How the save ended for the editor.
struct SpellSaveResult {
    enum class Outcome {
        Saved,       // written: the editor closes
        KeepEditing, // nothing written: the editor stays open with what was typed
        Dropped,     // the user let the editor's text go: the editor closes unsaved
    };
    Outcome outcome = Outcome::KeepEditing;
    // The spell lists of the main window want reading again, besides when the
    // spell's name changed.
    bool listsChanged = false;
};

using SpellSaver = std::function<SpellSaveResult(const SpellSaveRequest &)>;

} // namespace quorv
