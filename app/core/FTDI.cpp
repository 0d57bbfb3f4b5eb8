#include "app/core/FTDI.h"

#include "brellapi/SimAdapterList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// Lists the simulated adapters of the stand-in library. The file is read on
// every call, as a real enumeration sees adapters come and go.
class TSimulatedAdapterEnumeration final : public TAdapterEnumeration {
public:
    explicit TSimulatedAdapterEnumeration(QString dir) : FDir(std::move(dir)) {}

    bool DeviceCount(uint32_t& count) override {
        count = static_cast<uint32_t>(Read().size());
        return true;
    }

    bool SerialNumber(uint32_t index, QString& serial) override {
        const auto list = Read();
        if (index >= list.size())
            return false;
        serial = QString::fromLocal8Bit(list[index].serial.c_str()).left(16);
        return true;
    }

    bool CreateDeviceInfoList(uint32_t& count) override { return DeviceCount(count); }

    bool GetDeviceInfoList(QVector<TAdapterInfo>& out) override {
        out.clear();
        for (const auto& a : Read())
            out.push_back({QString::fromLocal8Bit(a.serial.c_str()).left(16),
                           QString::fromLocal8Bit(a.description.c_str()).left(64)});
        return true;
    }

private:
    std::vector<brellsim::AdapterConfig> Read() const {
        QString dir = FDir;
        if (dir.isEmpty() && QCoreApplication::instance())
            dir = QCoreApplication::applicationDirPath();
        const QString path = QDir(dir).filePath(QString::fromLatin1(brellsim::ConfigFileName));
        return brellsim::ReadAdapterList(QFile::encodeName(path).toStdString());
    }

    QString FDir;
};

} // namespace

std::unique_ptr<TAdapterEnumeration> CreateAdapterEnumeration(const QString& libraryDir) {
    return std::make_unique<TSimulatedAdapterEnumeration>(libraryDir);
}
