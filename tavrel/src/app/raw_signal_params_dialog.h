#pragma once
// Asks for the sampling frequency and sample type of raw .sig files, which carry neither.

#include <QDialog>
#include <QString>
#include <utility>

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace tavrel {

class RawSignalParamsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit RawSignalParamsDialog(QWidget* parent, double fs = 1000.0, const QString& dtype = "int16",
                                   int file_count = 1);

    /// The chosen sampling frequency and sample-type identifier ("int16" or "float32").
    std::pair<double, QString> values() const;

    QDoubleSpinBox* fs_spin() const { return fs_spin_; }
    QComboBox* dtype_combo() const { return dtype_combo_; }
    QLabel* message_label() const { return message_; }

  private:
    QLabel* message_;
    QDoubleSpinBox* fs_spin_;
    QComboBox* dtype_combo_;
};

}  // namespace tavrel
