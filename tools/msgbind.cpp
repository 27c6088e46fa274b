// msgbind: binds a message base to a program file as its "message" resource,
// so that the program finds its texts without a base file beside it. A file
// bound before has its resource area replaced.
//
//   msgbind PROGRAM BASE

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "msgbase/message_base.h"
#include "msgbase/resource.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: msgbind PROGRAM BASE\n");
        return 2;
    }
    // Only a base the reader accepts is bound.
    msgbase::MessageBase check;
    if (check.openFile(argv[2]) != 0) {
        std::fprintf(stderr, "msgbind: %s is not a usable message base (error %d)\n", argv[2], check.lastError());
        return 1;
    }
    check.close();
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream base;
    base << in.rdbuf();
    std::string error;
    if (msgbase::bindResources(argv[1], {{msgbase::kMessageResource, msgbase::kNamedDataKind, base.str()}}, error) != 0) {
        std::fprintf(stderr, "msgbind: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
