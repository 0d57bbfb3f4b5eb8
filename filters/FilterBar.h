#pragma once
// The filter field above a window's list or plot: the expression, what is
// wrong with it, and how many frames the filter held back. The typed text
// takes effect with Enter, so half-typed filters never throw frames away.

#include "filters/core/FrameFilter.h"

#include <QWidget>
#include <cstdint>

class QLabel;
class TDatabaseSet;
class TFilterEdit;

class TFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit TFilterBar(QWidget* parent = nullptr);

    // The databases names are looked up in (null: none loaded). The filter
    // in effect is compiled again against them, and completion follows.
    void SetDatabases(const TDatabaseSet* databases);
    // The channels' names (index = a frame's channel): the filter in effect
    // is compiled again against them, and completion follows.
    void SetChannels(const QStringList& names);
    // Puts text into the field and takes it into effect, as Enter does.
    void Apply(const QString& text);

    // The text in effect (it may have an error: then nothing is held back).
    const QString& AppliedText() const { return FAppliedText; }
    const TFrameFilter& Filter() const { return FFilter; }
    // The error of the text in effect.
    const TFilterError& Error() const { return FError; }
    void SetHeldBack(uint64_t count);
    // A word of the window's own beside the count (what the filter hides of
    // the rows kept, how far it got); empty for none.
    void SetNote(const QString& note);

    TFilterEdit* Edit() const { return FEdit; }
    QLabel* StatusLabel() const { return FStatus; }
    QLabel* ErrorLabel() const { return FErrorLabel; }

signals:
    // The filter in effect changed (Enter, Apply or other databases).
    void FilterChanged();

private:
    void Compile();
    void CompileTyped();
    void ShowStatus();
    void Recompiled();

    TFilterEdit* FEdit = nullptr;
    QLabel* FStatus = nullptr;
    QLabel* FErrorLabel = nullptr;
    const TDatabaseSet* FDatabases = nullptr;
    QStringList FChannels;
    QString FAppliedText;
    TFrameFilter FFilter;
    TFilterError FError;
    TFilterError FTypedError; // of the text in the field, while it differs
    uint64_t FHeldBack = 0;
    QString FNote;
};

// The syntax in brief, for tooltips.
QString FilterSyntaxHelp();
