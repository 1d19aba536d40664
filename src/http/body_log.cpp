/*
 * Builds the log line for one request and response, masking secret fields before anything is
 * written. logExchange passes both bodies through maskSecrets. maskSecrets first runs a cheap
 * substring test. Only when a key might be present does it parse the body as JSON with rapidjson,
 * rewrite matching values through the recursive maskValue, and serialize again if something
 * changed.
 */
#include "http/body_log.h"

#include <cstdio>
#include "util/time.h"

#include <fmt/format.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace mes::http {
namespace {

// Exact, case-sensitive match, so "Password" or "newpass" are not masked.
bool isSecretKey(std::string_view key) { return key == "password" || key == "oldPass" || key == "newPass"; }

// True when something was masked.
bool maskValue(rapidjson::Value& v, rapidjson::Document::AllocatorType& alloc) {
    bool masked = false;
    if (v.IsObject()) {
        for (auto& m : v.GetObject()) {
            // A null secret is left as is and not counted. A body whose only secret is null is
            // therefore returned untouched.
            if (isSecretKey(std::string_view(m.name.GetString(), m.name.GetStringLength())) && !m.value.IsNull()) {
                m.value.SetString("******", alloc);
                masked = true;
            } else {
                // Non-secret members are searched recursively, so {"user":{"password":"x"}} is
                // masked at depth two.
                masked |= maskValue(m.value, alloc);
            }
        }
    } else if (v.IsArray()) {
        for (auto& item : v.GetArray()) masked |= maskValue(item, alloc);
    }
    return masked;
}

}  // namespace

std::string maskSecrets(std::string_view body) {
    // Cheap test first: most bodies carry no secret key at all.
    if (body.find("password") == std::string_view::npos && body.find("Pass") == std::string_view::npos)
        return std::string(body);
    rapidjson::Document doc;
    doc.Parse(body.data(), body.size());
    // With nothing masked, the original text is returned, keeping the client's spacing and key
    // order.
    if (doc.HasParseError() || !maskValue(doc, doc.GetAllocator())) return std::string(body);
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    doc.Accept(w);
    // Output is compact, so the original whitespace is lost once something was masked.
    return std::string(buf.GetString(), buf.GetSize());
}

void logExchange(const Request& req, std::string_view requestBody, const Response& res) {
    std::string line = logTimePrefix() +
                       fmt::format("URI: \33[34m{}\33[0m, Agent: {}, remote_ip: {}\n Request Body: \33[31m{}\33[0m\n "
                                   "Response Body: \33[32m{}\33[0m\n",
                                   req.path, req.header("User-Agent"), req.peer, maskSecrets(requestBody),
                                   maskSecrets(res.body));
    // The whole line is assembled first and written in a single call.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace mes::http
