/*
 * Turns a decoded JSON object into a command, copying each field whose JSON type matches and
 * flagging the command malformed when a field's type does not.
 */
#include "trellis/TRLInvokedUrlCommand.h"

std::shared_ptr<TRLInvokedUrlCommand> TRLInvokedUrlCommand::commandFromObject(const platform::Value& object) {
    auto command = std::make_shared<TRLInvokedUrlCommand>();
    const platform::Dictionary* fields = object.dictionary();
    // Not a dictionary, so no field is read and the command comes back empty but malformed.
    if (!fields) {
        command->malformed_ = true;
        return command;
    }
    auto textOf = [&](std::string_view key, std::optional<std::string>& into) {
        if (const platform::Value* value = fields->find(key)) {
            if (value->isText())
                into = *value->text();
            else
                command->malformed_ = true;
        }
    };
    textOf("className", command->className_);
    textOf("methodName", command->methodName_);
    if (const platform::Value* arguments = fields->find("arguments")) {
        if (arguments->isArray())
            *command->arguments_ = *arguments->array();
        else
            command->malformed_ = true;
    }
    if (const platform::Value* options = fields->find("options")) {
        if (options->isDictionary())
            *command->options_ = *options->dictionary();
        else
            command->malformed_ = true;
    }
    return command;
}
