#pragma once
// The boot loader's version as its "::c" answer gives it, and what the version decides: the
// download's starting pace and frame size, and the unit type where the loader settles it.
#include <optional>
#include <QByteArray>
#include <QString>

struct LoaderVersion {
    int major = 0;
    int minor = 0;
};

// Major from reply characters 5-8, minor from 9-12, both hexadecimal; nothing when the reply is
// too short or either field is not a number.
std::optional<LoaderVersion> ParseLoaderVersion(const QByteArray& reply);

// The version as the window shows it: major, a point, minor in three digits ("4.022").
QString LoaderVersionText(const LoaderVersion& v);

struct LoaderSettings {
    const char* initialWaitCount; // Text3InitialTxWaitCount
    const char* maxDlc;           // Text3MaxDLC
};

// The row of the boot-version table for a version: the download parameters, and the unit type
// that follows from the current one.
LoaderSettings LoaderSettingsFor(const LoaderVersion& v);
QString UnitTypeAfterLoaderVersion(const LoaderVersion& v, const QString& unitType);
