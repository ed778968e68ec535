/*
 * Checks the widget that buildRequiredUpdateGate builds for a required Windows update. Each case
 * builds a gate, finds its title and body labels by object name and compares their exact text. A
 * second test feeds in a MarkupProbe text and checks three things: it is shown literally, it is
 * read out the same as it is displayed, and no image is drawn from it.
 */
#include "update/ui/required_update_gate.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <memory>

#include "markup_probe.h"

namespace orvek {
namespace {

TEST(RequiredUpdateGate, NamesBothVersionsAndWhyTheWorkScreensAreClosed) {
    // Each row pairs an update with the full version sentence expected. The installed side, 1.0.28
    // (29), is the same in both rows, so only the offered version and build vary.
    const struct {
        RequiredWindowsUpdate update;
        const char* versions;
    } rows[] = {
        {{QStringLiteral("1.0.30"), 31},
         "Установлена версия 1.0.28 (29). Доступна версия 1.0.30 (31)."},
        // A version text is shown as it is, placeholders and all.
        {{QStringLiteral("2.0 %1 %4"), 40},
         "Установлена версия 1.0.28 (29). Доступна версия 2.0 %1 %4 (40)."},
    };
    for (const auto& row : rows) {
        // The unique_ptr destroys the gate at the end of each pass. findChild finds the labels
        // only by these object names, so renaming them in the gate breaks both tests.
        std::unique_ptr<QWidget> gate(buildRequiredUpdateGate(row.update));
        auto* title = gate->findChild<QLabel*>(QStringLiteral("requiredUpdateTitle"));
        auto* text = gate->findChild<QLabel*>(QStringLiteral("requiredUpdateText"));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("Требуется обновление ORVEK Service"));
        EXPECT_EQ(text->text(),
                  QString::fromUtf8(row.versions) +
                      QStringLiteral("\n\nДо обновления рабочие разделы недоступны. ORVEK "
                                     "самостоятельно скачает, проверит и установит новую версию "
                                     "— браузер не откроется."));
    }
}

TEST(RequiredUpdateGate, ShowsAVersionTextWithMarkupAsItStands) {
    const test::MarkupProbe probe;
    std::unique_ptr<QWidget> gate(buildRequiredUpdateGate({probe.text(), 31}));
    // Shown at a fixed size so that the image check below looks at a laid-out, visible widget.
    gate->resize(1280, 720);
    gate->show();
    auto* text = gate->findChild<QLabel*>(QStringLiteral("requiredUpdateText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(probe.text()));
    // The spoken text must equal the displayed label text exactly, so markup inside the version
    // text cannot make the two differ.
    EXPECT_EQ(test::spokenText(text).toStdString(), text->text().toStdString());
    EXPECT_FALSE(test::MarkupProbe::imageDrawnOn(*gate));
}

}  // namespace
}  // namespace orvek
