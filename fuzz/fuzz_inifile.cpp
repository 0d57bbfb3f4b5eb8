// The INI component: any file reads, its keys and values stay readable
// through writes, and writing the file back and reading it again gives the
// same sections and values.
// Input: the file.

#include "app/core/IniFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct Snapshot {
    QStringList Sections;
    QList<QStringList> Values;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const TIniFile& file) {
    Snapshot s;
    s.Sections = file.ReadSections();
    for (const QString& section : s.Sections)
        s.Values.append(file.ReadSectionValues(section));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input("inifile");
    TIniFile file(input.Write(data, size));
    const Snapshot before = Take(file);
    for (qsizetype i = 0; i < before.Sections.size(); ++i) {
        for (const QString& line : before.Values[i]) {
            const QString key = line.left(line.indexOf(u'='));
            const QString value = file.ReadString(before.Sections[i], key, QStringLiteral("\x01"));
            FUZZ_CHECK(value.size() <= 2047);
            (void)file.ReadInteger(before.Sections[i], key, 0);
            (void)file.ReadBool(before.Sections[i], key, false);
        }
    }

    // A write of a plain value reads back as written, whatever surrounds it.
    const QString section = before.Sections.isEmpty() ? QStringLiteral("Neu") : before.Sections.back();
    file.WriteString(section, QStringLiteral("FuzzKey"), QStringLiteral("Wert %1").arg(size));
    file.WriteInteger(section, QStringLiteral("FuzzZahl"), -static_cast<int32_t>(size));
    FUZZ_CHECK(file.ReadString(section, QStringLiteral("fuzzkey"), QString()) ==
               QStringLiteral("Wert %1").arg(size));
    FUZZ_CHECK(file.ReadInteger(section, QStringLiteral("FUZZZAHL"), 1) == -static_cast<int32_t>(size));
    if (!before.Sections.isEmpty()) {
        file.EraseSection(before.Sections.front());
        FUZZ_CHECK(!file.SectionExists(before.Sections.front()));
    }

    const Snapshot written = Take(file);
    FUZZ_CHECK(file.UpdateFile());
    FUZZ_CHECK(Take(TIniFile(input.Path())) == written);
    return 0;
}
