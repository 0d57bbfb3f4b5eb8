// can-quarvel-log list: the adapters the adapter library offers.

#include "app/core/FTDI.h"
#include "can/BrellLibrary.h"
#include "cli/CliCommand.h"
#include "cli/CliOutput.h"

namespace {
int RunList(const QStringList& args) {
    if (!args.isEmpty())
        return CliUsageError(QStringLiteral("list takes no arguments"));
    const QString library = TBrellLibrary::Find();
    if (library.isEmpty()) {
        SayError(QStringLiteral("no adapter library (%1) beside the program or in its library folder")
                     .arg(QLatin1String(TBrellLibrary::FileName)));
        return ExitUnreadable;
    }
    QVector<TAdapterInfo> adapters;
    if (!CreateAdapterEnumeration(library)->GetDeviceInfoList(adapters)) {
        SayError(QStringLiteral("%1 cannot list its adapters").arg(library));
        return ExitUnreadable;
    }
    for (const TAdapterInfo& a : adapters)
        PrintLine(stdout, a.SerialNumber + QLatin1Char('\t') + a.Description);
    if (adapters.isEmpty()) {
        SayError(QStringLiteral("no adapter attached"));
        return ExitErrors;
    }
    return ExitOk;
}
} // namespace

extern const TCliCommand ListCommand{
    "list", "       can-quarvel-log list\n",
    "can-quarvel-log list\n"
    "    Prints the adapters the adapter library offers, one a line: serial\n"
    "    number, a tab, description. The library is the one the application\n"
    "    uses: libbrellapi.so beside the program (or in ../lib/can-quarvel/).\n"
    "    Exit status 1 when no adapter is attached.\n"
    "\n",
    RunList};
