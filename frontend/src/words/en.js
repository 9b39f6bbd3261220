// The notebook interface's English word table: the groups of the frame.
export default {
  startupGateWords: {
    eyebrow: "YOUR NOTEBOOKS",
    opening: "Opening your desk…",
    reopen: "Let’s reopen your desk.",
    location: "NOTEBOOK LOCATION",
    blockedNote: "Your notebooks stay at this location. Retry opens the same store.",
    retry: "Retry opening",
    retrying: "Opening…",
    copyLocation: "Copy location",
    quit: "Quit",
    copied: "Location copied.",
    copyRefused: "Select and copy the location above.",
    loadFailed: "Part of Lumaro could not be loaded. Retry loads it again.",
  },
  errorWords: {
    offline: "No network: what you have opened can still be read. To write and check, connect.",
    carry_ask: "First answer the question about the pages on this device.",
    carry_in_progress: "Saving your pages to your account: one moment.",
    fallback: "That action could not be completed. Please try again.",
  },
};
