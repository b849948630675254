// A stand-in for the desktop's accessibility bus launcher and settings
// portal on a private session bus: it answers whether a screen reader is on
// and which contrast the desktop asks for, runs a program meanwhile and ends
// with it.
//
//   dbus-run-session -- sumwise_a11y_bus [--screen-reader=on|off] [--contrast=high] -- PROGRAM ARG...
//
// Without --screen-reader the accessibility bus's name is not taken at all;
// without --contrast the portal is not there.
#include <dbus/dbus.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Answers {
  int screen_reader = -1;  // -1: no such service
  bool high_contrast = false;
};

bool take_name(DBusConnection* bus, const char* name) {
  DBusError err;
  dbus_error_init(&err);
  const int r = dbus_bus_request_name(bus, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
  dbus_error_free(&err);
  return r == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
}

// A reply holding one value in a variant, in as many variants as `depth`.
DBusMessage* variant_reply(DBusMessage* call, int type, const void* value, int depth) {
  DBusMessage* reply = dbus_message_new_method_return(call);
  DBusMessageIter it;
  dbus_message_iter_init_append(reply, &it);
  const char sig[2] = {static_cast<char>(type), '\0'};
  DBusMessageIter outer, inner;
  if (depth == 2) {
    dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "v", &outer);
    dbus_message_iter_open_container(&outer, DBUS_TYPE_VARIANT, sig, &inner);
    dbus_message_iter_append_basic(&inner, type, value);
    dbus_message_iter_close_container(&outer, &inner);
    dbus_message_iter_close_container(&it, &outer);
  } else {
    dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, sig, &outer);
    dbus_message_iter_append_basic(&outer, type, value);
    dbus_message_iter_close_container(&it, &outer);
  }
  return reply;
}

DBusHandlerResult on_message(DBusConnection* bus, DBusMessage* m, void* data) {
  const Answers& a = *static_cast<const Answers*>(data);
  if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  const char* first = nullptr;
  const char* second = nullptr;
  DBusError err;
  dbus_error_init(&err);
  const bool two_texts =
      dbus_message_get_args(m, &err, DBUS_TYPE_STRING, &first, DBUS_TYPE_STRING, &second, DBUS_TYPE_INVALID);
  dbus_error_free(&err);
  DBusMessage* reply = nullptr;
  if (two_texts && a.screen_reader >= 0 && dbus_message_is_method_call(m, DBUS_INTERFACE_PROPERTIES, "Get") &&
      std::strcmp(dbus_message_get_path(m), "/org/a11y/bus") == 0 &&
      std::strcmp(first, "org.a11y.Status") == 0 && std::strcmp(second, "ScreenReaderEnabled") == 0) {
    const dbus_bool_t on = a.screen_reader != 0;
    reply = variant_reply(m, DBUS_TYPE_BOOLEAN, &on, 1);
  } else if (two_texts && a.high_contrast && std::strcmp(first, "org.freedesktop.appearance") == 0 &&
             std::strcmp(second, "contrast") == 0 &&
             (dbus_message_is_method_call(m, "org.freedesktop.portal.Settings", "ReadOne") ||
              dbus_message_is_method_call(m, "org.freedesktop.portal.Settings", "Read"))) {
    const dbus_uint32_t high = 1;
    // Read wraps its value twice, ReadOne once.
    reply = variant_reply(m, DBUS_TYPE_UINT32, &high,
                          dbus_message_is_method_call(m, "org.freedesktop.portal.Settings", "Read") ? 2 : 1);
  } else {
    reply = dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_METHOD, "no such method here");
  }
  dbus_connection_send(bus, reply, nullptr);
  dbus_message_unref(reply);
  return DBUS_HANDLER_RESULT_HANDLED;
}

}  // namespace

int main(int argc, char** argv) {
  Answers answers;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string a = argv[i];
    if (a == "--screen-reader=on" || a == "--screen-reader=off") {
      answers.screen_reader = a.ends_with("on") ? 1 : 0;
    } else if (a == "--contrast=high") {
      answers.high_contrast = true;
    } else {
      std::fprintf(stderr, "sumwise_a11y_bus: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (i + 1 >= argc) {
    std::fprintf(stderr,
                 "usage: sumwise_a11y_bus [--screen-reader=on|off] [--contrast=high] -- PROGRAM ARG...\n");
    return 2;
  }
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &err);
  if (bus == nullptr) {
    std::fprintf(stderr, "sumwise_a11y_bus: no session bus: %s\n", err.message);
    return 1;
  }
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  if ((answers.screen_reader >= 0 && !take_name(bus, "org.a11y.Bus")) ||
      (answers.high_contrast && !take_name(bus, "org.freedesktop.portal.Desktop"))) {
    std::fprintf(stderr, "sumwise_a11y_bus: cannot take the bus names\n");
    return 1;
  }
  dbus_connection_add_filter(bus, on_message, &answers, nullptr);

  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[i + 1], argv + i + 1);
    std::perror(argv[i + 1]);
    _exit(127);
  }
  if (child < 0) return 1;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) dbus_connection_read_write_dispatch(bus, 50);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
