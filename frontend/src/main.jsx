// The entry module: colour mode before the first paint, then the root.
import "./base.css";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { applyFirstPaint } from "./frame/colorMode.js";
import { insideShell } from "./frame/client.js";
import { InterfaceChooser, prepareInterface } from "./frame/InterfaceChooser.jsx";
import { Prototype } from "./frame/Prototype.jsx";

applyFirstPaint();
const shell = insideShell();
if (shell) prepareInterface();

createRoot(document.getElementById("root")).render(
  <StrictMode>{shell ? <InterfaceChooser /> : <Prototype />}</StrictMode>,
);
