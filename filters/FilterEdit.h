#pragma once
// A line for filter expressions that completes the word at the cursor with
// message and signal names, and shows a faulty expression in red.

#include <QLineEdit>

class QCompleter;
class QStringListModel;

class TFilterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TFilterEdit(QWidget* parent = nullptr);

    // The words offered (FilterVocabulary).
    void SetVocabulary(const QStringList& words);
    QCompleter* Completer() const { return FCompleter; }
    // Marks the text as faulty (red) or good.
    void SetFaulty(bool faulty);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The word before the cursor and where it starts.
    QString WordBeforeCursor(int& start) const;
    void OfferCompletion();
    void InsertCompletion(const QString& word);

    QCompleter* FCompleter = nullptr;
    QStringListModel* FWords = nullptr;
    bool FFaulty = false;
};
