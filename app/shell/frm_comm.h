// The settings dialog "Communications": the serial page or the Ethernet page
// of the connection settings. It changes nothing itself; after OK it hands
// back the confirmed settings.
#pragma once

#include "link/connection_settings.h"

#include <QDialog>
#include <array>
#include <optional>

class QComboBox;
class QLineEdit;
class QWidget;

namespace zel {

class Prompter;

class FrmComm : public QDialog
{
    Q_OBJECT
public:
    FrmComm(const ConnectionSettings &current, bool bSerialPage, Prompter &prompter,
            QWidget *parent = nullptr);

    // The settings with the page's values, once OK has passed the checks.
    const std::optional<ConnectionSettings> &confirmed() const { return confirmed_; }
    bool serialPage() const { return bSerialPage_; }

private:
    QWidget *buildSerialPage();
    QWidget *buildEthernetPage();
    void loadSerialPage();
    void loadEthernetPage();
    void CmdOK_Click();

    ConnectionSettings current_;
    bool bSerialPage_;
    Prompter &prompter_;
    std::optional<ConnectionSettings> confirmed_;

    QComboBox *ComboPort = nullptr;
    QComboBox *ComboBaud = nullptr;
    QComboBox *ComboBits = nullptr;
    QComboBox *ComboParity = nullptr;
    QComboBox *ComboStopBits = nullptr;
    QComboBox *ComboHandShake = nullptr;
    std::array<QLineEdit *, 4> tbIPA{};
    QLineEdit *tbPort = nullptr;
};

} // namespace zel
