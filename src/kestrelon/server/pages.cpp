#include "kestrelon/server/pages.h"

namespace kestrelon::server {

namespace {

constexpr std::string_view kDocs = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Kestrelon Runtime Server</title>
<style>
body { font-family: system-ui, sans-serif; margin: 2rem auto; max-width: 60rem; padding: 0 1rem; color: #222; }
h1 { margin-bottom: 0; }
.op { border: 1px solid #ccc; border-radius: 6px; margin: 1rem 0; padding: 0.5rem 1rem; }
.method { font-weight: bold; text-transform: uppercase; margin-right: 0.5rem; }
pre { background: #f5f5f5; padding: 0.5rem; overflow-x: auto; }
</style>
</head>
<body>
<h1 id="title">Kestrelon Runtime Server</h1>
<p id="version"></p>
<div id="operations"></div>
<h2>Schemas</h2>
<div id="schemas"></div>
<script>
(function () {
  function element(tag, text) { var e = document.createElement(tag); if (text) e.textContent = text; return e; }
  fetch("../specs").then(function (r) { return r.json(); }).then(function (doc) {
    document.getElementById("title").textContent = doc.info.title;
    document.getElementById("version").textContent = "Version " + doc.info.version + " \u00b7 " + doc.info.license.name;
    var operations = document.getElementById("operations");
    Object.keys(doc.paths).forEach(function (path) {
      Object.keys(doc.paths[path]).forEach(function (method) {
        var op = doc.paths[path][method];
        var box = element("div"); box.className = "op";
        var head = element("h3"); var m = element("span", method); m.className = "method";
        head.appendChild(m); head.appendChild(document.createTextNode(path + " (" + op.operationId + ")"));
        box.appendChild(head);
        if (op.security) box.appendChild(element("p", "Authorization: Bearer <access_token>"));
        if (op.requestBody) box.appendChild(element("pre", "Request body: " + JSON.stringify(op.requestBody.content, null, 2)));
        box.appendChild(element("pre", "Responses: " + JSON.stringify(op.responses, null, 2)));
        operations.appendChild(box);
      });
    });
    var schemas = document.getElementById("schemas");
    Object.keys(doc.components.schemas).forEach(function (name) {
      schemas.appendChild(element("h3", name));
      schemas.appendChild(element("pre", JSON.stringify(doc.components.schemas[name], null, 2)));
    });
  }).catch(function (error) { document.getElementById("operations").textContent = "Failed to load the API: " + error; });
})();
</script>
</body>
</html>
)html";

constexpr std::string_view kReceiver = R"html(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>OAuth receiver</title></head>
<body><p>Sign-in is complete; this window may be closed.</p></body>
</html>
)html";

constexpr std::string_view kLicense =
    "Kestrelon Runtime Server\n"
    "Copyright (c) the makers of Kestrelon. All rights reserved.\n"
    "\n"
    "This software and its interfaces are proprietary. No licence to use, copy, modify or distribute\n"
    "them is granted except by a written agreement with their makers.\n";

}  // namespace

std::string_view docs_page() { return kDocs; }
std::string_view oauth_receiver_page() { return kReceiver; }
std::string_view license_text() { return kLicense; }

}  // namespace kestrelon::server
