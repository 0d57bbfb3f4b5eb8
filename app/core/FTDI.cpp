#include "app/core/FTDI.h"

#include "brellapi/brellapi.h"

#include <QFile>

#include <dlfcn.h>
#include <vector>

namespace {

// Asks the adapter library on every call, as a real enumeration sees
// adapters come and go.
class TLibraryAdapterEnumeration final : public TAdapterEnumeration {
public:
    explicit TLibraryAdapterEnumeration(const QString& libraryPath) {
        if (!libraryPath.isEmpty())
            FHandle = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
        if (FHandle)
            FList = reinterpret_cast<decltype(&::CanListAdapters)>(dlsym(FHandle, "CanListAdapters"));
    }
    ~TLibraryAdapterEnumeration() override {
        if (FHandle)
            dlclose(FHandle);
    }

    bool DeviceCount(uint32_t& count) override {
        QVector<TAdapterInfo> list;
        if (!Read(list))
            return false;
        count = static_cast<uint32_t>(list.size());
        return true;
    }

    bool SerialNumber(uint32_t index, QString& serial) override {
        QVector<TAdapterInfo> list;
        if (!Read(list) || index >= static_cast<uint32_t>(list.size()))
            return false;
        serial = list[static_cast<qsizetype>(index)].SerialNumber;
        return true;
    }

    bool CreateDeviceInfoList(uint32_t& count) override { return DeviceCount(count); }
    bool GetDeviceInfoList(QVector<TAdapterInfo>& list) override { return Read(list); }

private:
    bool Read(QVector<TAdapterInfo>& out) const {
        out.clear();
        if (!FList)
            return false;
        const int32_t count = FList(nullptr, nullptr, 0);
        if (count < 0)
            return false;
        std::vector<TBrellAdapterInfo> infos(static_cast<std::size_t>(count));
        // The list may have changed between the two calls.
        const int32_t filled = std::min(count, FList(nullptr, infos.data(), count));
        for (int32_t i = 0; i < filled; ++i) {
            const TBrellAdapterInfo& a = infos[static_cast<std::size_t>(i)];
            out.push_back(
                {QString::fromUtf8(a.Serial, qsizetype(strnlen(a.Serial, sizeof a.Serial))).left(16),
                 QString::fromUtf8(a.Description, qsizetype(strnlen(a.Description, sizeof a.Description)))
                     .left(64)});
        }
        return true;
    }

    void* FHandle = nullptr;
    decltype(&::CanListAdapters) FList = nullptr;
};

} // namespace

std::unique_ptr<TAdapterEnumeration> CreateAdapterEnumeration(const QString& libraryPath) {
    return std::make_unique<TLibraryAdapterEnumeration>(libraryPath);
}
