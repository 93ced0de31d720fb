/*
 * Records a run's streams, automation handle and current step. printResult writes "=> " lines to
 * out, note writes lines to err labelled with the step set by setStep, and fail also marks the run
 * failed.
 */
#include "app/ScenarioContext.h"

#include <utility>

ScenarioContext::ScenarioContext(
    platform::sim::Automation& automation, std::ostream& out, std::ostream& err, WebViewLookup webView) :
    automation_(automation), out_(out), err_(err), webView_(std::move(webView)) {}

void ScenarioContext::setStep(std::size_t index, std::string_view action) {
    stepIndex_ = index;
    stepAction_ = action;
}

void ScenarioContext::printResult(std::string_view result) {
    out_ << "=> " << result << '\n';
    // Flushed after each line so the result shows without waiting for the stream's buffer to fill.
    out_.flush();
}

void ScenarioContext::note(std::string_view text) {
    err_ << "tamberwhisk run: scenario step " << stepIndex_ << " (" << stepAction_ << "): " << text << '\n';
    err_.flush();
}

void ScenarioContext::fail(std::string_view text) {
    note(text);
    failed_ = true;
}
