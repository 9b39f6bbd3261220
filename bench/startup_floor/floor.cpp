// The floor of the start-up benchmark: a bare GTK window holding an empty
// WebKit view whose page posts one message to the program as soon as it has
// loaded. No shell can start faster than this on the same machine; the
// benchmark compares lumaro against it in the same run.
//
// With LUMARO_STARTUP_TRACE naming a file, it writes the same phases as lumaro
// ("<ms> phase:start", "phase:window", "phase:page") and "<ms> ready" when the
// page's message arrives, then exits.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

unsigned long long now_ms() {
  return static_cast<unsigned long long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

void note(const char* word, unsigned long long at = now_ms()) {
  const char* trace = std::getenv("LUMARO_STARTUP_TRACE");
  if (trace == nullptr || *trace == '\0') return;
  if (std::FILE* file = std::fopen(trace, "a")) {
    std::fprintf(file, "%llu %s\n", at, word);
    std::fclose(file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned long long started = now_ms();
  note("phase:start", started);
  if (!gtk_init_check(&argc, &argv)) return 1;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::floor",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
                     note("ready");
                     gtk_main_quit();
                   }),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "floor");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) note("phase:page");
                   }),
                   nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 832);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     note("phase:window");
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<!doctype html><title>floor</title><script>"
                            "window.webkit.messageHandlers.floor.postMessage('')</script>",
                            "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
