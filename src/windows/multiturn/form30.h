#pragma once
// "Renesas Nvm2": the upgrade and identity records of the emulated non-volatile memory (blocks
// 14 and 15) through the memory window (5303h), coloured by their state, with the active side,
// the upgrade indicator and maker signature decoded from a side whose record checksums, and two
// live objects. Read-only; everything is read again on every turn.
#include <QString>

#include "app/vform.h"
#include "windows/multiturn/nvmrows.h"

class Form30 : public VForm {
    Q_OBJECT
public:
    explicit Form30(Vantor& app);

    void refresh() override { RefreshNvm2Window(); }
    void RefreshNvm2Window();

    NvmRecordRows rows;
    static constexpr int kRowActiveSide = 7, kRow5161 = 8, kRow5511 = 9;

    // The name a record text decodes to ("UPGRADE", "UG_DONE", "KVTORB "), or "".
    static QString RecordName(const QString& recordText);
};
