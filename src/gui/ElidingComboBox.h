// SPDX-License-Identifier: MIT
// A drop-down list whose closed box shortens a text too long for it in the middle, so that both
// ends (a port's name and its mark) stay in view; the dropped list shows every entry whole, and
// the tooltip a shortened one.
#pragma once

#include <QComboBox>

class CElidingComboBox final : public QComboBox {
    Q_OBJECT

public:
    explicit CElidingComboBox(QWidget* pParent = nullptr);

    // The text the closed box shows now.
    QString ClosedText() const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void UpdateToolTip();
};
