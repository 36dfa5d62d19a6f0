#pragma once
// The main window's memory dumps (flash words, data-space RAM, microcontroller RAM) into the
// message screen's trace pane, and "Read Parameters and Save to File".
#include <cstdint>
#include <QStringList>

class QPushButton;
class Vantor;

enum class DumpKind { Flash, Ram, RamRenesas };

// Reads the whole range (the button's caption shows the address being read), then writes the
// lines into the trace pane, emptied first. A click while a dump or the store runs is ignored.
// Cells whose read failed show question marks instead of digits; when the drive stops answering
// altogether the reading ends there and the unread cells show question marks too.
void RunMemoryDump(Vantor& app, DumpKind kind, QPushButton* button);
// The dump's lines from its cell texts (one text per address step, in address order).
QStringList DumpLines(DumpKind kind, const QStringList& cells);
// Reads the drive's motion parameters one after the other (the reads are the product), then
// starts the upgrade window's timer.
void StoreSetup(Vantor& app);
