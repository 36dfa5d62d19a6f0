#pragma once
// Store and restore of the drive's parameters (1010h.1 / 1011h.1) and the unit's reset command
// (5300h), as the main window's buttons ask for them. The store and restore buttons leave "W" in
// their tag; these routines serve the tag (at once, or on the main window's refresh turn), then
// read the object back into the status box ("R", then empty).
class Vantor;

// Signatures written to sub-index 1: "save" and "load" in the byte order of an expedited transfer.
constexpr unsigned kStoreSignature = 0x65766173;
constexpr unsigned kRestoreSignature = 0x64616F6C;
// The unit's reset command on 5300h.
constexpr int kUnitResetCommand = 6103;
// After a store or restore the drive refused or did not answer, this long passes before the
// read-back.
constexpr int kRefusedStorePauseMs = 511;

// After a store or restore write: lets events run once, and when the write was not confirmed
// (result not 0) goes on pumping them until kRefusedStorePauseMs have passed since it returned.
void PauseAfterStoreWrite(Vantor& app, int result);

void StoreParameters1010(Vantor& app);
void RestoreDefaults1011(Vantor& app);
// The reset button: stops cycle reading and sends the reset command, only for a node other than 0.
void ResetUnit(Vantor& app);
