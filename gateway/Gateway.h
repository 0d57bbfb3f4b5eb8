#pragma once
// "Gateway": rules that forward the frames of one channel that a filter
// passes onto another, under their identifier or a new one. The window
// edits the rules (kept in the settings file's section "Gateway") and shows
// what each forwarded; the forwarding itself runs on the driver's side
// (TGatewayEngine) while the window is open.

#include "app/ChildForm.h"
#include "gateway/core/GatewayEngine.h"
#include "gateway/core/GatewayRules.h"

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

class TGatewayForm : public TChildForm {
    Q_OBJECT
public:
    explicit TGatewayForm(TMainServices& services, QWidget* parent = nullptr);
    ~TGatewayForm() override;

    QString ClassName() const override { return QStringLiteral("TGatewayForm"); }
    void ChannelsChanged() override;
    void DatabasesChanged() override { Apply(false); }

    void HinzufuegenBtnClick();
    void EntfernenBtnClick();
    // The counts and the frames sent since the last look (the timer does it).
    void Poll();

    // Columns of the rule table.
    enum TColumn {
        ColAktiv,
        ColVon,
        ColNach,
        ColFilter,
        ColNeueId,
        ColWeitergeleitet,
        ColAbgewiesen,
        ColZustand
    };

    // For tests.
    const std::vector<TGatewayRule>& Rules() const { return FRules; }
    QTableWidget* Table() const { return FTable; }
    QLabel* StateLabel() const { return FState; }
    TGatewayEngine& Engine() { return *FEngine; }

private:
    void BuildRows();
    void BuildRow(int row);
    // The row's widgets into its rule, then Apply.
    void TakeRow(int row);
    // Routes compiled anew and handed to the engine; save: written to the
    // settings file too.
    void Apply(bool save);
    int FreeSlot() const;

    std::shared_ptr<TGatewayEngine> FEngine;
    std::vector<TGatewayRule> FRules;
    std::vector<int> FSlots; // the engine's count slot of each rule
    QStringList FProblems;
    std::vector<TCanFrame> FSent;
    bool FBuilding = false;
    bool FSaveWarned = false;

    QTableWidget* FTable = nullptr;
    QPushButton* FHinzufuegenBtn = nullptr;
    QPushButton* FEntfernenBtn = nullptr;
    QLabel* FState = nullptr;
    QTimer* FPoll = nullptr;
};
