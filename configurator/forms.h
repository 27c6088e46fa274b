#pragma once
// The three entry forms of the editor, run on the record in memory. Each
// opens the form frame with its title, builds its fields from its table in
// the form work window and runs from the first field until accepted; Esc
// accepts with every change kept. Edits reach only the record in memory.

#include <cstdint>

#include "config/config.h"
#include "configurator/form_tables.h"
#include "ui/form.h"

namespace configurator {

void runPathsForm(config::Record& record);
void runOptionsForm(config::Record& record);
void runCommandsForm(config::Record& record);
// After a resize, while a form runs: its fields take the new width and are
// drawn again (the layout hook calls it once the frame has its new size).
void layOutRunningForm() noexcept;

// The key routines. escapeAcceptsKey (paths and commands): Esc accepts.
// optionsFormKey: only the yes and no words can be set (see option_keys.h).
ui::KeyCode escapeAcceptsKey(ui::Form& form);
ui::KeyCode optionsFormKey(ui::Form& form);
// The leave routine of a directory field: trims it and adds the closing
// backslash, unless it is blank.
void normaliseDirectoryField(ui::Form& form, std::uint16_t tag);

// Builds a form from its table in the active window over `data` (the record,
// or the option words), with owned copies of its prompts and pictures.
int buildForm(ui::Form& form, const FormTable& table, char* data, ui::KeyRoutine keyRoutine);

// The option words while the options form runs.
OptionWords& optionWords();

}  // namespace configurator
