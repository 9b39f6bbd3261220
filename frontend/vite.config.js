import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The build output is embedded into the desktop program, which serves it from
// memory under its own scheme; relative asset addresses keep it independent of
// that origin. LUMARO_FRONTEND_OUT lets the C++ build put the output in its own
// build folder.
export default defineConfig({
  base: "./",
  plugins: [react()],
  build: {
    outDir: process.env.LUMARO_FRONTEND_OUT || "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    chunkSizeWarningLimit: 2048,
  },
  server: { host: "127.0.0.1", port: 4317, strictPort: true },
  test: {
    include: ["test/**/*.test.{js,jsx}"],
    testTimeout: 60000,
    hookTimeout: 120000,
  },
});
