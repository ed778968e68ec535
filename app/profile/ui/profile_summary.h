#pragma once

#include <QFrame>

#include "profile/client_profile.h"

namespace orvek {

// The profile at the top of the request and remote-help screens: the
// customer's name, company and phone when the profile is ready, otherwise a
// notice that sends the customer to the profile page.
class ProfileSummary : public QFrame {
    Q_OBJECT

public:
    explicit ProfileSummary(const ClientProfile& profile, QWidget* parent = nullptr);

    void setProfile(const ClientProfile& profile);

private:
    QWidget* content_ = nullptr;
};

}  // namespace orvek
