#pragma once
// A large, high-contrast check box for the dark theme, with a partially-checked look for a file
// whose channels are only partly ticked.

#include <QAbstractButton>

namespace tavrel {

class VisibleCheckBox : public QAbstractButton {
    Q_OBJECT
  public:
    explicit VisibleCheckBox(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {30, 30}; }
    Qt::CheckState checkState() const;
    void setCheckState(Qt::CheckState state);
    void setChecked(bool checked);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool _partial = false;
};

}  // namespace tavrel
