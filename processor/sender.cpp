#include "processor/sender.h"

#include <cstdio>

#include "dos/escape.h"
#include "processor/log_texts.h"
#include "processor/run_state.h"
#include "ui/kit.h"

namespace processor {

const EchoSettings* EchoConfig::of(const std::string& area) const noexcept {
    const auto found = areas.find(area);
    if (found != areas.end()) return found->second.plain() ? nullptr : &found->second;
    return defaultsPlain ? nullptr : &defaults;
}

namespace {

// The TIC file to .SEC, never replacing a file: it is not taken up again.
void refuseSender(Run& run, const std::string& why) {
    TicState& tic = run.tic;
    const std::string what = tic.renameTo("SEC").text();
    run.settled(run.ticOutcome(TicOutcomeKind::RefusedSender, why + "; " + what));
    run.screen.showActivityNote("Not placed: " + why);
    if (!ui::kitInteractive())
        std::fprintf(stderr, log::kSenderRefused, dos::escapeControls(tic.name).c_str(),
                     dos::escapeControls(tic.fileName).c_str(), dos::escapeControls(why + "; " + what).c_str());
}

}  // namespace

bool senderAllowed(Run& run) {
    const EchoConfig& config = run.echoConfig;
    if (!config.linksConfigured()) return true;
    TicState& tic = run.tic;
    // The whole AREA value, as the link's areas name it.
    const std::string area = tic.flags.areaSeen ? tic.area : std::string();
    const LinkVerdict verdict = checkLink(config.links, tic.echo.from, tic.echo.password, area);
    // The password is done with, whatever the verdict.
    tic.echo.clearPassword();
    if (verdict == LinkVerdict::Allowed) return true;
    if (!config.requireLinks && (verdict == LinkVerdict::NoSender || verdict == LinkVerdict::UnknownLink)) return true;
    refuseSender(run, linkVerdictText(verdict, tic.echo.from, area));
    return false;
}

}  // namespace processor
