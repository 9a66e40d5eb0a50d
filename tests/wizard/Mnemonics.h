#pragma once

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QStringList>
#include <QWizard>
#include <QWizardPage>

namespace mnemonic_testing {

// The texts on the wizard's current page that Alt and a letter should reach: labels that name a
// field, and every button a person sees there, the wizard's own included. Arrow-only buttons
// carry no text and are stepped from their field instead.
inline QStringList ReachableTexts(const QWizard& wizard) {
    QStringList texts;
    const QWizardPage* page = wizard.currentPage();
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (label->buddy() && label->isVisible())
            texts << label->text();
    }
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button->text().isEmpty())
            texts << button->text();
    }
    for (QWizard::WizardButton which :
         {QWizard::BackButton, QWizard::NextButton, QWizard::CommitButton, QWizard::FinishButton,
          QWizard::CancelButton}) {
        if (const QAbstractButton* button = wizard.button(which); button->isVisible())
            texts << button->text();
    }
    return texts;
}

// Empty when every reachable text has a mnemonic of its own on the page; else what is wrong.
inline QString MnemonicTrouble(const QWizard& wizard) {
    QStringList keys;
    for (const QString& text : ReachableTexts(wizard)) {
        const QString key = QKeySequence::mnemonic(text).toString();
        if (key.isEmpty())
            return QStringLiteral("no mnemonic in \"%1\"").arg(text);
        if (keys.contains(key))
            return QStringLiteral("%1 is given twice, again to \"%2\"").arg(key, text);
        keys << key;
    }
    return {};
}

} // namespace mnemonic_testing
