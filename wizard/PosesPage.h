#pragma once

#include "wizard/InteriorPage.h"

#include <string>

class QListWidget;

// The character's poses in order. For now the page only lists them, so that every way through
// the wizard can be walked; adding, removing, moving and describing poses come with the poses
// list control.
class CPosesPage : public CInteriorPage {
    Q_OBJECT

public:
    class IInfo {
    public:
        virtual ~IInfo() = default;
        virtual int GetPoseCount() const = 0;
        virtual std::wstring GetPoseDescription(int index) const = 0;
        virtual std::wstring GetPosePicture(int index) const = 0;
        virtual void RemovePose(int index) = 0;
        // `index` equal to the count appends.
        virtual void InsertPose(int index, const std::wstring& picture) = 0;
        virtual void MovePose(int from, int to) = 0;
        virtual void SetPoseDescription(int index, const std::wstring& description) = 0;
    };

    explicit CPosesPage(IInfo& info);

    void Activate() override;
    bool isComplete() const override;

private:
    IInfo& info_;
    QListWidget* list_;
};
