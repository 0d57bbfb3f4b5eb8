#pragma once
// Gateway rules: the frames received on one channel that a filter passes
// are sent on another, under their own identifier or a new one. Kept in the
// settings file's section "Gateway"; compiled into routes for the engine.

#include "app/core/Channels.h"
#include "filters/core/FrameFilter.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TDatabaseSet;

// As many as the engine counts for.
constexpr int MaxGatewayRules = 64;

struct TGatewayRule {
    bool Active = true;
    QString From; // channel names
    QString To;
    QString Filter; // filter syntax; empty: every frame
    bool NewId = false;
    uint32_t Id = 0; // the new identifier; above 7FF an extended one

    bool operator==(const TGatewayRule&) const = default;
};

// The section's name and its key=value lines (as TIniFile's section values).
extern const char* const GatewaySection;
QStringList GatewayRuleLines(const std::vector<TGatewayRule>& rules);
// Values that cannot be read keep their defaults; at most MaxGatewayRules.
std::vector<TGatewayRule> ReadGatewayRules(const QStringList& lines);

// The identifier as the window and the file write it (hex), and back: false
// for text that is no identifier.
QString GatewayIdText(uint32_t id);
bool ParseGatewayId(const QString& text, uint32_t& id);

// One rule as the engine asks it, per frame.
struct TGatewayRoute {
    int Slot = 0; // where the engine counts for it (0 .. MaxGatewayRules - 1)
    uint8_t From = 0, To = 0;
    TFrameFilter Filter;
    bool NewId = false;
    uint32_t Id = 0;
    bool Extended = false;
};

// The routes of all rules that can forward, with the databases their filters
// were compiled against (kept alive as long as the routes).
struct TGatewayRoutes {
    std::vector<TGatewayRoute> Routes;
    std::shared_ptr<const TDatabaseSet> Databases;
};

// Compiles rule i into a route counted under countSlots[i]; a rule that is off,
// names a channel the table does not have, goes to its own channel or has
// a filter that does not compile gets none, and problems[i] says why
// (German; empty for a rule that forwards or is off).
std::shared_ptr<const TGatewayRoutes> CompileGatewayRoutes(const std::vector<TGatewayRule>& rules,
                                                           const std::vector<int>& countSlots,
                                                           const TChannelTable& channels,
                                                           std::shared_ptr<const TDatabaseSet> databases,
                                                           QStringList& problems);

// The frame a route sends for a frame it took: on its channel, under its
// identifier, not marked sent; data, length and kind as they came.
TCanFrame ForwardedFrame(const TGatewayRoute& route, const TCanFrame& frame);
