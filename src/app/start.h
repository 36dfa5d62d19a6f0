#pragma once
// Program start: choice of adapter from the command line or the environment.
#include <QString>
#include <QStringList>

struct StartOptions {
    QString adapter;   // "PLUGIN:INTERFACE", empty for the simulated drive
    bool help = false;
    QString error;     // set when the arguments are not understood
};

// Reads "--adapter PLUGIN:INTERFACE" (or "--adapter=...") and, without it, VANTOR_ADAPTER.
StartOptions ParseStartOptions(const QStringList& args, const QString& envAdapter);
QString UsageText();
