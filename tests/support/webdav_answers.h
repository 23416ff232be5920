#pragma once

#include "support/test_http_server.h"

namespace qm::test {

// A WebDAV server in a few lines, for a test whose point is one answer: a PROPFIND finds the
// folder it asks for, empty; every other request gets `answer`.
inline TestHttpServer::Handler davAnswering(TestHttpServer::Response answer) {
    return [answer](const TestHttpServer::Request& request) {
        if (request.method != "PROPFIND") return answer;
        const QByteArray folder = request.target.endsWith('/') ? request.target : request.target + '/';
        return TestHttpServer::Response{
            207, "application/xml; charset=utf-8",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>" + folder +
                "</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>"
                "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>"};
    };
}

}  // namespace qm::test
