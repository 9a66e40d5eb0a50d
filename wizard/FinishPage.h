#pragma once

#include "wizard/ExteriorPage.h"

#include <string>

class QLabel;

// Reached only after the package was written; says where it went, offers its folder in the file
// manager, and Finish merely closes the wizard.
class CFinishPage : public CExteriorPage {
    Q_OBJECT

public:
    class IInfo {
    public:
        virtual ~IInfo() = default;
        // The full path of the package just written.
        virtual std::wstring GetSavedPackagePath() const = 0;
    };

    explicit CFinishPage(IInfo& info);

    void initializePage() override;

private:
    void ShowFolder();

    IInfo& info_;
    QLabel* path_;
};
