// The printer model on the main window: the printer picture that steps to
// the next model, what each step shows (caption, picture, model label, tabs,
// buttons), and the sample buttons each tab shows for the model when it is
// selected.
#pragma once

class QLabel;
class QMainWindow;
class QString;
class QTabWidget;

namespace zel {

struct GlobalDefs;
struct ModelProfile;

// The resource path of a printer picture or of the maker's logo ("Zel").
QString pictureResource(const QString &name);

class ModelWindow
{
public:
    // Connects the printer picture and the tab control of `window`, whose
    // pages buildTabPages made.
    ModelWindow(QMainWindow &window, QTabWidget &SSTab1, GlobalDefs &defs);

    void applyModelProfile(const ModelProfile &profile);

private:
    // One step of the model cycle, shown on the window.
    void NextPrinterModel();
    void imPrinter_Click();
    void SSTab1_Click(int tab);
    void setControlVisible(const QString &name, bool visible);
    void setControlEnabled(const QString &name, bool enabled);
    void setControlText(const QString &name, const QString &text);

    QMainWindow &window_;
    QTabWidget &SSTab1_;
    GlobalDefs &defs_;
};

} // namespace zel
