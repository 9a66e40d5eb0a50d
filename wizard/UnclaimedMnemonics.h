#pragma once

#include <QObject>

class QWidget;

// Alt and a letter or digit is a mnemonic, and nothing else, anywhere in `window`: when no
// enabled control claims it (its button disabled, say), it is dropped. Otherwise the focused
// field would take it for typing (Alt+N with Next disabled typed "n" over the selected name) and
// a list for a search. The toolkit tries the enabled mnemonics first; only what is left comes
// here.
class CUnclaimedMnemonics : public QObject {
public:
    // Watches the key presses of `window` and its children for as long as `window` lives.
    explicit CUnclaimedMnemonics(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
};
