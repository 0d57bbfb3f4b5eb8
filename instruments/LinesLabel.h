#pragma once
// A label of plain text wrapped to at most a fixed number of lines: longer
// text ends in an ellipsis and is shown whole as the tooltip. Its height
// never changes, so a long text cannot squeeze the controls of a dialog of
// fixed size.

#include <QLabel>

class TLinesLabel : public QLabel {
    Q_OBJECT
public:
    TLinesLabel(int lines, QWidget* parent = nullptr);
    // Sets the text and, for text that may not fit, the tooltip.
    void SetLinesText(const QString& text);
    void SetTextColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateToolTip();

    int FLines;
};
