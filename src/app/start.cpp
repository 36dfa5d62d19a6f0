/*
 * Turns the command line and two environment variables into one StartOptions value. The
 * environment's values serve as defaults, the arguments overwrite them in order, and only then are
 * the adapter's form and the model name checked, so both sources pass the same checks. Parsing
 * stops at the first problem and returns what it has so far with an error text, so a caller must
 * look at the error before it uses the other fields.
 */
#include "app/start.h"

#include "winsys/windowsystem_hold.h"

namespace {

// A model name as compared: lower case, blanks and underscores as dashes.
QString Folded(const QString& name)
{
    // Trimmed before the replacements, so that outer blanks do not turn into dashes. Inner ones
    // are replaced one for one: two blanks give two dashes.
    QString s = name.trimmed().toLower();
    s.replace(u' ', u'-');
    s.replace(u'_', u'-');
    return s;
}

int FindSimUnit(const QString& name, const std::vector<SimUnitChoice>& simUnits)
{
    // Both sides are folded: "ZRK23_Open Loop" and the title "ZRK23 open loop" both become
    // "zrk23-open-loop".
    const QString want = Folded(name);
    for (size_t i = 0; i < simUnits.size(); ++i)
        if (want == Folded(simUnits[i].name) || want == Folded(simUnits[i].title)) return static_cast<int>(i);
    return -1;
}

QString SimUnitNames(const std::vector<SimUnitChoice>& simUnits)
{
    QStringList names;
    for (const SimUnitChoice& c : simUnits) names << c.name;
    return names.join(QStringLiteral(", "));
}

// "--name VALUE" or "--name=VALUE" at args[i]: true when it is the option; i moves past its value.
bool TakeOption(const QStringList& args, int& i, const QString& name, QString& value, QString& error)
{
    const QString& a = args[i];
    // The "=" belongs to the prefix, so a longer option name does not match. "--adapter=" gives an
    // empty value, which overrides the environment and selects the simulated drive.
    if (a.startsWith(name + u'=')) {
        value = a.mid(name.size() + 1);
        return true;
    }
    if (a != name) return false;
    // A missing value still returns true, so the caller stops with this message and does not go on
    // to "unknown option".
    if (i + 1 >= args.size()) error = name + QStringLiteral(" needs a value");
    else value = args[++i];
    return true;
}

} // namespace

StartEnvironment ReadStartEnvironment()
{
    return {qEnvironmentVariable("VANTOR_ADAPTER"), qEnvironmentVariable("VANTOR_SIM_UNIT")};
}

StartOptions ParseStartOptions(const QStringList& args, const StartEnvironment& env,
                               const std::vector<SimUnitChoice>& simUnits)
{
    StartOptions o;
    QString adapter = env.adapter.trimmed();
    QString simUnit = env.simUnit.trimmed();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
            // Parsing goes on after the help option, so help and an error can both be set.
            o.help = true;
        } else if (TakeOption(args, i, QStringLiteral("--adapter"), adapter, o.error) ||
                   TakeOption(args, i, QStringLiteral("--sim-unit"), simUnit, o.error)) {
            if (!o.error.isEmpty()) return o;
        } else if (a.startsWith(QStringLiteral("--"))) { // single-dash options belong to Qt
            o.error = QStringLiteral("unknown option ") + a;
            return o;
        }
    }
    // "sim" lets the command line undo an adapter named by the environment.
    o.adapter = adapter == QStringLiteral("sim") ? QString() : adapter;
    if (!o.adapter.isEmpty() && !o.adapter.contains(u':')) {
        o.error = QStringLiteral("adapter must be given as PLUGIN:INTERFACE, for example socketcan:can0");
        return o;
    }
    // Must come before the lookup: -1 from FindSimUnit means an unknown name, while in the result
    // without an error it means the standard drive.
    if (simUnit.isEmpty()) return o;
    o.simUnit = FindSimUnit(simUnit, simUnits);
    if (o.simUnit < 0)
        o.error = QStringLiteral("no simulated unit named \"") + simUnit + QStringLiteral("\"; the names are: ") +
                  SimUnitNames(simUnits);
    else if (!o.adapter.isEmpty())
        o.error = QStringLiteral("--sim-unit chooses the simulated drive's model; it does not go with an adapter (") +
                  o.adapter + u')';
    return o;
}

QString UsageText(const std::vector<SimUnitChoice>& simUnits)
{
    QString models;
    // The two-argument arg() fills both places in one pass, so a "%2" inside a name stays plain
    // text.
    for (const SimUnitChoice& c : simUnits)
        models += QStringLiteral("                              %1 (%2)\n").arg(c.name, c.title);
    return QStringLiteral(
               "Usage: vantor [--adapter PLUGIN:INTERFACE | --sim-unit NAME]\n"
               "\n"
               "Service and test tool for CANopen motor drives.\n"
               "\n"
               "  --adapter PLUGIN:INTERFACE  open the CAN bus through a Qt CAN plugin, for example\n"
               "                              socketcan:can0, virtualcan:can0 or peakcan:usb0\n"
               "  --sim-unit NAME             the model the simulated drive poses as:\n") +
           models +
           QStringLiteral(
               "  --help                      show this text\n"
               "\n"
               "Without --adapter the variable VANTOR_ADAPTER names the adapter the same way; without\n"
               "either, the program talks to its built-in simulated drive (node 41h), a ZRK open-loop\n"
               "unit with firmware V7.23.4 unless --sim-unit or the variable VANTOR_SIM_UNIT names\n"
               "another model. The settings file VIZizadezez.ini is kept in the folder the program is\n"
               "started from.\n");
}

void InstallWindowSystemInput() { wshold::Install(); }
